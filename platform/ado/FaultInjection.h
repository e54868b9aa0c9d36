#pragma once
// Test hook: breaks the link to the database on demand, so that the
// program's lost-connection handling can be exercised on the embedded
// engine. Every engine a connection opens is wrapped; unarmed, the wrapper
// only forwards.
#include "platform/ado/Engine.h"

#include <QString>

#include <memory>

namespace ado::fault {

// Disarms everything and sets the counters to zero.
void Reset();
// The nth statement run from now on (counting every connection) fails as a
// broken link (E_FAIL, native error 11, SQL state 08S01), and so does every
// later statement on that connection until it is closed and opened again.
// With times above 1, that many statements from the nth on break the link,
// also on the connections opened again in between.
void BreakLinkAtExecute(int n, int times = 1);
// The first statement from now on whose text holds fragment (letter case
// ignored) breaks the link as above, and so does every later statement on
// that connection until it is closed and opened again.
void BreakLinkAtStatementContaining(const QString &fragment);
// The next count opens fail as a server that does not answer (E_FAIL).
void FailNextOpens(int count);
// Statements run and opens tried since the last Reset.
int ExecuteCalls();
int OpenCalls();

// Used by the connection when it opens an engine.
std::unique_ptr<Engine> Wrap(std::unique_ptr<Engine> engine);

} // namespace ado::fault
