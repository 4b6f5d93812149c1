// The version panel: filled once from the main application's bundle, shown from the menu.
#include "panel/VersionPanel.h"

#include "platform/system/Application.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/TextFormat.h"

#include <QFontDatabase>
#include <QLabel>

namespace perch::panel {

namespace {

// The desktop's font of type, applied as a whole rather than merged with the window's font.
QFont desktopFont(QFontDatabase::SystemFont type) {
    QFont font = QFontDatabase::systemFont(type);
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// The desktop's small font, no larger than its system font: desktops whose theme names no small
// font give the application's default font here, often larger than the system font.
QFont smallFont(const QFont& systemFont) {
    QFont font = desktopFont(QFontDatabase::SmallestReadableFont);
    if (font.pointSizeF() > systemFont.pointSizeF())
        font.setPointSizeF(systemFont.pointSizeF());
    return font;
}

void setText(QLabel* field, const QFont& font, const QString& text) {
    if (!field)
        return;
    field->setFont(font);
    field->setAlignment(Qt::AlignHCenter | (field->alignment() & Qt::AlignVertical_Mask));
    field->setText(text);
}

void setImage(QLabel& view, const NamedImage& image) {
    // Drawn at the size the panel's description gives the view.
    const QSize size = view.minimumSize().isEmpty() ? view.size() : view.minimumSize();
    view.setPixmap(image.icon().pixmap(size, view.devicePixelRatioF()));
}

} // namespace

VersionPanel::VersionPanel(Source source) : mSource(std::move(source)) {}

void VersionPanel::awakeFromNib() {
    const auto mainAppString = [this](const char* key) {
        return mSource.mainAppString(QString::fromLatin1(key));
    };
    const QFont systemFont = desktopFont(QFontDatabase::GeneralFont);
    const QFont labelFont = smallFont(systemFont);

    const QString name = mainAppString("CFBundleName").value_or(QString());
    QFont bold = systemFont;
    bold.setBold(true);
    setText(mWindow.nameField(), bold, name);
    // The two values are joined as they are: any label or separator is part of "QMVersion".
    // Without "QMVersion" the text is empty; without the short version it stands alone.
    const auto prefix = mainAppString("QMVersion");
    setText(mWindow.versionField(), labelFont,
            prefix ? *prefix + mainAppString("CFBundleShortVersionString").value_or(QString())
                   : QString());
    setText(mWindow.copyrightField(), labelFont,
            mainAppString("NSHumanReadableCopyright").value_or(QString()));

    // The image named by the main application's "CFBundleIconFile" among the agent's own images,
    // else the agent's own application icon.
    std::optional<NamedImage> image;
    if (const auto iconName = mainAppString("CFBundleIconFile"); iconName && !iconName->isEmpty())
        image = NamedImage::imageNamed(*iconName, mSource.ownBundle);
    if (!image)
        image = NamedImage::imageNamed(mSource.ownString(QStringLiteral("CFBundleIconFile")),
                                       mSource.ownBundle);
    if (QLabel* icon = mWindow.iconView(); icon && image)
        setImage(*icon, *image);

    // The window says whose version it shows, and carries the icon it shows.
    mWindow.setWindowTitle(
        name.isEmpty() ? localizedText(QStringLiteral("VersionInfo"), mSource.ownBundle)
                       : formatWithString(
                             localizedText(QStringLiteral("PanelTitle"), mSource.ownBundle), name));
    if (image)
        mWindow.setWindowIcon(image->icon());
}

void VersionPanel::openVersionPanel() {
    if (Application* application = Application::shared())
        application->activateIgnoringOtherApps(true);
    // Only a panel that is not on screen is centred: an open one keeps its place.
    if (!mWindow.isVisible())
        mWindow.center();
    mWindow.makeKeyAndOrderFront();
    mWindow.orderFrontRegardless();
}

} // namespace perch::panel
