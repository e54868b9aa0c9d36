#pragma once
// A time zone whose clocks skip from midnight to one on a September Sunday
// (as Chile's do), put in place for one test and taken back however it ends.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace testenv {

struct ZonaQueSaltaMedianoche {
    QByteArray antes = qgetenv("TZ");
    ZonaQueSaltaMedianoche()
    {
        qputenv("TZ", "<-04>4<-03>,M9.1.0/0,M4.1.0/0");
        tzset();
    }
    ~ZonaQueSaltaMedianoche()
    {
        if (antes.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", antes);
        tzset();
    }
    ZonaQueSaltaMedianoche(const ZonaQueSaltaMedianoche &) = delete;
    ZonaQueSaltaMedianoche &operator=(const ZonaQueSaltaMedianoche &) = delete;
};

} // namespace testenv
