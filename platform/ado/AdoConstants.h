#pragma once
// Constants of the data-access object model, with the numbers the program
// compares against.
namespace ado {

enum ObjectStateEnum : long { adStateClosed = 0, adStateOpen = 1 };
enum CursorLocationEnum : long { adUseServer = 2, adUseClient = 3 };
enum CursorTypeEnum : long {
    adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3
};
enum LockTypeEnum : long {
    adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};
enum CommandTypeEnum : long {
    adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdUnknown = 8,
    adCmdTableDirect = 512
};
enum ExecuteOptionEnum : long { adExecuteNoRecords = 128 };
enum IsolationLevelEnum : long {
    adXactUnspecified = -1, adXactChaos = 16, adXactReadUncommitted = 256, adXactReadCommitted = 4096,
    adXactRepeatableRead = 65536, adXactSerializable = 1048576
};
enum EditModeEnum : long { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
enum PositionEnum : long { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

// Run-time error numbers raised by the object model itself.
namespace adoerr {
constexpr long ObjectNotSet = 91;             // the object variable is Nothing
constexpr long InvalidArgument = 3001;
constexpr long NoCurrentRecord = 3021;        // BOF or EOF, or the record was deleted
constexpr long IllegalOperation = 3219;       // not allowed in this context
constexpr long FeatureNotAvailable = 3251;    // e.g. updating a read-only recordset
constexpr long ItemNotFound = 3265;
constexpr long ObjectClosed = 3704;
constexpr long ObjectOpen = 3705;
constexpr long ProviderNotFound = 3706;
constexpr long InvalidConnection = 3709;
constexpr long E_Fail = -2147467259;          // 0x80004005
constexpr long ErrorsInCommand = -2147217900; // 0x80040E14
constexpr long MultipleStepErrors = -2147217887; // 0x80040E21: a field value was refused
constexpr long RowNotFound = -2147217864;     // 0x80040E38: row cannot be located for updating
constexpr long NoTransaction = -2147168242;   // 0x8004D00E
constexpr long TransactionExists = -2147168237; // 0x8004D013
} // namespace adoerr

} // namespace ado
