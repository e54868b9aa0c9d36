#pragma once
// Resolution of a typed account code into one row of MA_CUENTAS, by its own
// code (Codigo) or its optional second code (CodigoOpcional); the code is
// compared as typed (neither trimmed nor padded).
//
// PorCodigoOpcional in: which column is tried first; out: set to True when
// the account was found by CodigoOpcional in the second attempt (never set
// to False). CodCuenta becomes the row's Codigo when the account was found
// by the first attempt or by CodigoOpcional in the second. RsCuenta is left
// on the found row or open and empty. Not finding the account is no error
// and shows nothing; run-time errors go to TrataError under "ExisteCuenta"
// (retry, ignore, or return what was reached).
#include "platform/ado/Recordset.h"

#include <QString>

bool ExisteCuenta(QString &CodCuenta, ado::Recordset &RsCuenta, bool SoloLectura, bool &PorCodigoOpcional);
