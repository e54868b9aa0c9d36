#pragma once
// The utility library's error dialog: shows a run-time error and returns
// the operator's answer. Callers retry the failed step on Retry (4), go on
// with the next on Ignore (5) and leave on any other answer.
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "platform/vb/ErrorVB.h"

#include <QString>

namespace util {

// The box: "Ha ocurrido el Siguiente Error (number) description", then the
// routine on a line of its own when one is given; titled with the error's
// source (the application's title when it has none). An error numbered 0
// shows nothing and answers 0.
int DialogoError(const vb::ErrorVB &error, int botones = vb::vbAbortRetryIgnore | vb::vbCritical,
                 const QString &rutina = QString());

// The prompt DialogoError shows for an error.
QString DialogoErrorTexto(const vb::ErrorVB &error, const QString &rutina);

// DialogoError as the report of an error tail.
vb::ReportFn DialogoErrorReport(int botones = vb::vbAbortRetryIgnore | vb::vbCritical);

} // namespace util
