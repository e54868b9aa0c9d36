// Fuzz target for the lenient JSON reader and the master-article answer read
// on top of it: any text must give a value or nothing, with its error text,
// and terminate.
#include "platform/net/JSON.h"
#include "quickentry/ServicioMaestro.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)json::LeerJSON(QString::fromUtf8(bytes));
    (void)json::LeerJSON(QString::fromLatin1(bytes)); // NULs and stray bytes kept as characters
    (void)quickentry::LeeRespuestaMaestra(bytes);
    return 0;
}
