#include "platform/ado/Errors.h"

#include "platform/ado/AdoImpl.h"
#include "platform/vb/ErrorVB.h"

namespace ado {

namespace detail {

void Raise(long number, const QString &description, const QString &source)
{
    throw vb::ErrorVB(number, description, source);
}

QString MessageFor(long number)
{
    switch (number) {
    case adoerr::ObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
    case adoerr::InvalidArgument:
        return QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
    case adoerr::NoCurrentRecord:
        return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
    case adoerr::IllegalOperation: return QStringLiteral("Operation is not allowed in this context.");
    case adoerr::FeatureNotAvailable:
        return QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, or of the selected locktype.");
    case adoerr::ItemNotFound:
        return QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal.");
    case adoerr::ObjectClosed: return QStringLiteral("Operation is not allowed when the object is closed.");
    case adoerr::ObjectOpen: return QStringLiteral("Operation is not allowed when the object is open.");
    case adoerr::ProviderNotFound: return QStringLiteral("Provider cannot be found. It may not be properly installed.");
    case adoerr::InvalidConnection:
        return QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
    case adoerr::MultipleStepErrors:
        return QStringLiteral("Multiple-step operation generated errors. Check each status value.");
    case adoerr::RowNotFound:
        return QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read.");
    case adoerr::NoTransaction: return QStringLiteral("No transaction is active.");
    case adoerr::TransactionExists: return QStringLiteral("Only one transaction can be active on this session.");
    default: return QString();
    }
}

void Raise(long number, const char *source)
{
    Raise(number, MessageFor(number), QString::fromLatin1(source));
}

} // namespace detail

const Error &Errors::Item(long index) const
{
    if (index < 0 || index >= Count())
        detail::Raise(adoerr::ItemNotFound, "ADODB.Errors");
    return items_[static_cast<size_t>(index)];
}

} // namespace ado
