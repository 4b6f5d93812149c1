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

VersionPanel::~VersionPanel() = default;

void VersionPanel::awakeFromNib() {
    const auto mainAppString = [this](const char* key) {
        return mSource.mainAppString(QString::fromLatin1(key));
    };
    Contents contents;
    contents.name = mainAppString("CFBundleName").value_or(QString());
    // The two values are joined as they are: any label or separator is part of "QMVersion".
    // Without "QMVersion" the text is empty; without the short version it stands alone.
    const auto prefix = mainAppString("QMVersion");
    contents.version =
        prefix ? *prefix + mainAppString("CFBundleShortVersionString").value_or(QString())
               : QString();
    contents.copyright = mainAppString("NSHumanReadableCopyright").value_or(QString());

    // The image named by the main application's "CFBundleIconFile" among the agent's own images,
    // else the agent's own application icon.
    if (const auto iconName = mainAppString("CFBundleIconFile"); iconName && !iconName->isEmpty())
        contents.image = NamedImage::imageNamed(*iconName, mSource.ownBundle);
    if (!contents.image)
        contents.image = NamedImage::imageNamed(
            mSource.ownString(QStringLiteral("CFBundleIconFile")), mSource.ownBundle);

    // The window says whose version it shows.
    contents.title =
        contents.name.isEmpty()
            ? localizedText(QStringLiteral("VersionInfo"), mSource.ownBundle)
            : formatWithString(localizedText(QStringLiteral("PanelTitle"), mSource.ownBundle),
                               contents.name);
    mContents = std::move(contents);
    if (mWindow)
        show(*mContents);
}

void VersionPanel::show(const Contents& contents) {
    const QFont systemFont = desktopFont(QFontDatabase::GeneralFont);
    const QFont labelFont = smallFont(systemFont);
    QFont bold = systemFont;
    bold.setBold(true);
    setText(mWindow->nameField(), bold, contents.name);
    setText(mWindow->versionField(), labelFont, contents.version);
    setText(mWindow->copyrightField(), labelFont, contents.copyright);
    if (QLabel* icon = mWindow->iconView(); icon && contents.image)
        setImage(*icon, *contents.image);
    // The window carries the icon it shows.
    mWindow->setWindowTitle(contents.title);
    if (contents.image)
        mWindow->setWindowIcon(contents.image->icon());
}

PerchApp_AboutWindow& VersionPanel::window() {
    if (!mWindow) {
        mWindow = std::make_unique<PerchApp_AboutWindow>();
        if (mContents)
            show(*mContents);
    }
    return *mWindow;
}

void VersionPanel::orderOut() {
    if (mWindow)
        mWindow->orderOut();
}

void VersionPanel::openVersionPanel() {
    PerchApp_AboutWindow& panel = window();
    if (Application* application = Application::shared())
        application->activateIgnoringOtherApps(true);
    // Only a panel that is not on screen is centred: an open one keeps its place.
    if (!panel.isVisible())
        panel.center();
    panel.makeKeyAndOrderFront();
    panel.orderFrontRegardless();
}

} // namespace perch::panel
