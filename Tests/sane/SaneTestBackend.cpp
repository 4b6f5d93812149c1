/*
 * Steers the test backend through files in a temporary folder and reads back what it did from a
 * log there. The constructor sets the environment first, so it has to run before a SANE session
 * starts or a child process inherits the variables. The data source itself is loaded separately,
 * once, on the first request.
 */
#include "SaneTestBackend.h"

#include "platform/core/Bundle.h"

#include <QFile>
#include <QSaveFile>

#include <cstdlib>

#include <dlfcn.h>

namespace perch::test {

SaneTestBackend::SaneTestBackend() {
    setenv("SANE_CONFIG_DIR", QFile::encodeName(mFolder.path()).constData(), 1);
    const QByteArray inherited = qgetenv("LD_LIBRARY_PATH");
    if (!inherited.split(':').contains(PERCH_SANE_BACKEND_DIR)) {
        // With nothing inherited the colon is left out, since an empty entry would stand for the
        // current folder.
        const QByteArray libraryPath = inherited.isEmpty() ? QByteArray(PERCH_SANE_BACKEND_DIR)
                                                           : PERCH_SANE_BACKEND_DIR ":" + inherited;
        setenv("LD_LIBRARY_PATH", libraryPath.constData(), 1);
    }
    setBackends({QStringLiteral("perchtest")});
    setDevices({});
}

void SaneTestBackend::writeFile(const QString& name, const QByteArray& text) {
    QSaveFile file(mFolder.filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

void SaneTestBackend::setBackends(const QStringList& backends) {
    writeFile(QStringLiteral("dll.conf"), backends.join(u'\n').toUtf8() + '\n');
}

void SaneTestBackend::setDevices(const QByteArray& text) {
    writeFile(QStringLiteral("perchtest.conf"), text);
}

QStringList SaneTestBackend::log() const {
    QFile file(mFolder.filePath(QStringLiteral("perchtest.log")));
    // A log that does not exist yet, or was just cleared, counts as empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool SaneTestBackend::logEndsWith(const QStringList& lines) const {
    const QStringList all = log();
    // With four lines logged and two asked for, mid(2) gives the last two. The size check comes
    // first so that the start is not negative; an empty list matches any log.
    return all.size() >= lines.size() && all.mid(all.size() - lines.size()) == lines;
}

void SaneTestBackend::clearLog() {
    QFile::remove(mFolder.filePath(QStringLiteral("perchtest.log")));
}

GetZBButtonStatusFunc saneFunction() {
    // The handle is not closed, so the function stays valid until the program ends. A failure at
    // any step is kept too, as nullptr, and not tried again.
    static const GetZBButtonStatusFunc function = []() -> GetZBButtonStatusFunc {
        const auto bundle = Bundle::withPath(PERCH_SANE_DS);
        const auto executable = bundle ? bundle->executablePath() : std::nullopt;
        void* handle = executable ? dlopen(executable->c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
        void* symbol = handle ? dlsym(handle, PERCH_DATA_SOURCE_FUNCTION_NAME) : nullptr;
        return reinterpret_cast<GetZBButtonStatusFunc>(symbol);
    }();
    return function;
}

} // namespace perch::test
