#pragma once
// The run-time error of the program: a number, a description and the
// source that raised it. Every layer raises and reports this one type.
#include <QByteArray>
#include <QString>
#include <exception>

namespace vb {

class ErrorVB : public std::exception {
public:
    ErrorVB(long number, const QString &description, const QString &source = QString());

    long Number() const noexcept { return number_; }
    const QString &Description() const noexcept { return description_; }
    const QString &Source() const noexcept { return source_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    long number_;
    QString description_;
    QString source_;
    QByteArray what_;
};

// Error numbers the runtime itself raises.
namespace err {
constexpr long InvalidProcedureCall = 5;
constexpr long Overflow = 6;
constexpr long SubscriptOutOfRange = 9;
constexpr long DivisionByZero = 11;
constexpr long TypeMismatch = 13;
constexpr long InvalidUseOfNull = 94;
constexpr long FileNotFound = 53;
constexpr long PathNotFound = 76;
constexpr long ObjectRequired = 424;
constexpr long ProgramEnded = 1000001; // thrown by the test form of "end the program"
} // namespace err

} // namespace vb
