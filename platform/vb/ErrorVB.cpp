/*
 * Stores the error's fields and prebuilds UTF-8 text, because what() returns a pointer into it.
 */
#include "platform/vb/ErrorVB.h"

namespace vb {

ErrorVB::ErrorVB(long number, const QString &description, const QString &source)
    : number_(number), description_(description), source_(source),
      what_((QString::number(number) + QStringLiteral(": ") + description).toUtf8())
{
}

} // namespace vb
