// Answers workspace questions in a process of its own, so that each test can give it its own XDG
// folders (GIO and Qt read them once per process). One line per question:
//   icon:PATH    the colour at the middle of iconForFile(PATH) drawn at 16x16, or "null"
//   type:MIME    the same for iconForFileType(MIME)
//   image:PATH   "WxH #rrggbb" of readImageFile(PATH) (colour at the middle), or "null"
//   app:NAME     fullPathForApplication(NAME), "" when none
//   scheme:NAME  defaultApplicationPathForScheme(NAME), "" when none
// --theme NAME first makes NAME the icon theme, as a desktop's setting would.
#include "platform/workspace/ImageFile.h"
#include "platform/workspace/Workspace.h"

#include <QGuiApplication>
#include <QIcon>

#include <cstdio>

namespace {

QString middleColour(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2).name(QColor::HexRgb);
}

QString describeIcon(const QIcon& icon) {
    if (icon.isNull())
        return QStringLiteral("null");
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    return image.isNull() ? QStringLiteral("empty") : middleColour(image);
}

QString answer(const QString& question) {
    const perch::Workspace& workspace = perch::Workspace::shared();
    const QString kind = question.section(QLatin1Char(':'), 0, 0);
    const QString argument = question.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("icon"))
        return describeIcon(workspace.iconForFile(argument));
    if (kind == QLatin1String("type"))
        return describeIcon(workspace.iconForFileType(argument));
    if (kind == QLatin1String("image")) {
        const QImage image = perch::readImageFile(argument);
        if (image.isNull())
            return QStringLiteral("null");
        return QStringLiteral("%1x%2 %3")
            .arg(image.width())
            .arg(image.height())
            .arg(middleColour(image));
    }
    if (kind == QLatin1String("app"))
        return workspace.fullPathForApplication(argument);
    if (kind == QLatin1String("scheme"))
        return workspace.defaultApplicationPathForScheme(argument);
    return QStringLiteral("unknown question");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList questions = app.arguments().mid(1);
    if (questions.size() >= 2 && questions.front() == QLatin1String("--theme")) {
        QIcon::setThemeName(questions.at(1));
        questions = questions.mid(2);
    }
    for (const QString& question : questions)
        std::printf("%s\n", answer(question).toUtf8().constData());
    return 0;
}
