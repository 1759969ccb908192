// Loses an object of its own in a slot that Qt's event loop calls. Run with
// the sanitizer build's leak suppressions, LeakSanitizer must still report
// it: the suppressions may hide leaks inside Qt, never leaks of our code that
// merely runs below Qt's frames.

#include <QCoreApplication>
#include <QTimer>

namespace {

struct TLostRecord {
    char Bytes[40];
};

TLostRecord* volatile Sink = nullptr;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] {
        Sink = new TLostRecord{};
        Sink = nullptr;
        QCoreApplication::quit();
    });
    return app.exec();
}
