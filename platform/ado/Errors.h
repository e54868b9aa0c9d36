#pragma once
// A connection's error list: the provider's errors of the last operation
// that failed on that connection. Every operation of the connection (and of
// the recordsets opened on it) starts by clearing it.
#include "platform/ado/Engine.h"

#include <QString>
#include <vector>

namespace ado {

class Error {
public:
    Error() = default;
    explicit Error(const EngineError &e) : e_(e) {}

    long Number() const { return e_.number; }
    QString Description() const { return e_.description; }
    QString SQLState() const { return e_.sqlState; }
    long NativeError() const { return e_.nativeError; }
    QString Source() const { return e_.source; }

private:
    EngineError e_;
};

class Errors {
public:
    long Count() const { return static_cast<long>(items_.size()); }
    // 0-based, as the program reads Errors(0); out of range raises 3265.
    const Error &Item(long index) const;
    const Error &operator()(long index) const { return Item(index); }
    const Error &operator[](long index) const { return Item(index); }
    void Clear() { items_.clear(); }

    // Used by the object model when an operation fails.
    void Append(const EngineError &e) { items_.emplace_back(e); }

private:
    std::vector<Error> items_;
};

} // namespace ado
