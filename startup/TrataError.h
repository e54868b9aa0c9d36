#pragma once
// The shared error routine of the program's error tails: shows the error
// with Abort/Retry/Ignore (or the caller's buttons), appends a
// LineaLogError with the answer to QVERR.LOG and returns the answer
// (0, with nothing shown, for an error whose number is 0).
#include "platform/vb/ErrorVB.h"

#include <QString>
#include <optional>

int TrataError(const vb::ErrorVB &error, std::optional<int> botones = std::nullopt, const QString &rutina = QString());

// The report function of the error tails (vb::Tail) that use TrataError.
int TrataErrorTail(const vb::ErrorVB &error, const QString &rutina);

// Makes the data layer report through TrataError (done at start-up).
void InstalaTrataError();
