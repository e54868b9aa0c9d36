// Runs a fuzz target over every file of the corpus folders given, for
// compilers without libFuzzer: the saved inputs stay regression tests.
// With --mutate-seconds=N it then keeps mutating those inputs for N seconds
// (a fixed seed, so a failure repeats), which gives every build a short
// bounded fuzzing run.
#include <QByteArray>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// QV_FUZZ_LAST names a file that holds each input while it runs, so a crash
// leaves the input that caused it.
void run(const QByteArray &b)
{
    static const QString ultimo = qEnvironmentVariable("QV_FUZZ_LAST");
    if (!ultimo.isEmpty()) {
        QFile f(ultimo);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(b);
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
}

// Pieces that reach the readers' corners: quotes, brackets, comments,
// keywords, escapes, NUL.
const char *const kPiezas[] = {"'",    "\"",   "[",     "]",    "{",    "}",     "(",      ")",     ":",      ",",
                               "\\u",  "\\",   "/*",    "*/",   "//",   "\r\n",  "true",   "null",  "tru",    "1e308",
                               "-",    "IF",   "IF ",   "TOP",  " PERCENT", " WITH TIES", "SELECT ", " FROM ", "GO\r\n",
                               ";",    "N'",   "ORDER BY", "''", "--",  "0",     "."};

QByteArray muta(QByteArray b, const std::vector<QByteArray> &todos, std::mt19937 &azar)
{
    const int cambios = 1 + int(azar() % 4);
    for (int c = 0; c < cambios; ++c) {
        const qsizetype n = b.size();
        const qsizetype at = n ? qsizetype(azar() % size_t(n + 1)) : 0;
        switch (azar() % 6) {
        case 0: // flip a byte
            if (n)
                b[at % n] = char(b[at % n] ^ char(1u << (azar() % 8)));
            break;
        case 1: // a random byte
            b.insert(at, char(azar() % 256));
            break;
        case 2: // a piece
            b.insert(at, kPiezas[azar() % (sizeof(kPiezas) / sizeof(kPiezas[0]))]);
            break;
        case 3: // cut a run
            if (n)
                b.remove(at % n, qsizetype(azar() % 8) + 1);
            break;
        case 4: // repeat a run
            if (n) {
                const qsizetype from = at % n;
                b.insert(at, b.mid(from, qsizetype(azar() % 16) + 1));
            }
            break;
        default: // splice with another input
            if (!todos.empty()) {
                const QByteArray &o = todos[azar() % todos.size()];
                b = b.left(at) + o.mid(o.isEmpty() ? 0 : qsizetype(azar() % size_t(o.size())));
            }
            break;
        }
    }
    return b.left(4096);
}

} // namespace

int main(int argc, char **argv)
{
    int segundos = 0;
    std::vector<QByteArray> entradas;
    for (int a = 1; a < argc; ++a) {
        if (std::strncmp(argv[a], "--mutate-seconds=", 17) == 0) {
            segundos = std::atoi(argv[a] + 17);
            continue;
        }
        QDirIterator it(QString::fromLocal8Bit(argv[a]), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                entradas.push_back(f.readAll());
        }
    }
    for (const QByteArray &e : entradas)
        run(e);
    std::printf("%zu inputs ran\n", entradas.size());
    if (entradas.empty())
        return 1;
    if (segundos > 0) {
        const QByteArray semilla = qgetenv("QV_FUZZ_SEED");
        std::mt19937 azar(semilla.isEmpty() ? 20261216u : semilla.toUInt());
        QElapsedTimer reloj;
        reloj.start();
        long mutadas = 0;
        while (reloj.elapsed() < qint64(segundos) * 1000) {
            run(muta(entradas[azar() % entradas.size()], entradas, azar));
            ++mutadas;
        }
        std::printf("%ld mutated inputs ran in %d s\n", mutadas, segundos);
    }
    return 0;
}
