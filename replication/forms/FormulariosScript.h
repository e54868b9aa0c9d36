#pragma once
// Hands the script runner its boxes: the notice box MsgTemporal for its
// messages and the masked operator-key box; and the replication the
// progress notice it closes before a database-error message. The program calls it once at
// start, after the QApplication exists.
void InstalaFormulariosScript();
