// The version panel: filled once from the main application's bundle, shown from the menu.
#include "PerchAppCntlr.h"

#include "NamedImage.h"
#include "PerchApp_AboutWindow.h"
#include "PerchApp_Utility.h"

#include <QFontDatabase>
#include <QLabel>

namespace {

constexpr std::int32_t kIconTag = 600;
constexpr std::int32_t kNameTag = 601;
constexpr std::int32_t kVersionTag = 602;
constexpr std::int32_t kCopyrightTag = 603;

// The main application's value under key, localized first, when it is a string; the bundle is
// looked up afresh. nullopt when there is no main application or no such string.
std::optional<QString> mainAppString(const QString& key) {
    const std::optional<perch::Bundle> bundle = PerchApp_Utility::mainAppBundle();
    const perch::Value* value =
        PerchApp_Utility::objectFromInfoDict(key, bundle ? &*bundle : nullptr);
    if (!value || !value->isString())
        return std::nullopt;
    return QString::fromStdString(*value->asString());
}

// The text field with tag in panel; nullptr when the panel has no such view or it is no text
// field.
QLabel* textField(PerchApp_AboutWindow* panel, std::int32_t tag) {
    return qobject_cast<QLabel*>(PerchApp_Utility::itemInViewFromTag(panel, tag));
}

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

void setText(QLabel& field, const QFont& font, const QString& text) {
    field.setFont(font);
    field.setAlignment(Qt::AlignHCenter | (field.alignment() & Qt::AlignVertical_Mask));
    field.setText(text);
}

// The image named by the main application's "CFBundleIconFile" among the agent's own images,
// else the agent's own application icon; nullopt when neither is there.
std::optional<perch::NamedImage> panelImage() {
    if (const auto name = mainAppString(QStringLiteral("CFBundleIconFile"));
        name && !name->isEmpty())
        if (auto image = perch::NamedImage::imageNamed(*name))
            return image;
    return perch::NamedImage::imageNamed(
        PerchApp_Utility::stringFromInfoDict(QStringLiteral("CFBundleIconFile")));
}

void setImage(QLabel& view, const perch::NamedImage& image) {
    // Drawn at the size the panel's description gives the view.
    const QSize size = view.minimumSize().isEmpty() ? view.size() : view.minimumSize();
    view.setPixmap(image.icon().pixmap(size, view.devicePixelRatioF()));
}

} // namespace

void PerchAppCntlr::awakeFromNib() {
    PerchApp_AboutWindow* panel = mVersionPanel;
    if (!panel)
        return;
    const QFont systemFont = desktopFont(QFontDatabase::GeneralFont);
    const QFont labelFont = smallFont(systemFont);

    if (QLabel* name = textField(panel, kNameTag)) {
        QFont bold = systemFont;
        bold.setBold(true);
        setText(*name, bold, mainAppString(QStringLiteral("CFBundleName")).value_or(QString()));
    }
    if (QLabel* version = textField(panel, kVersionTag)) {
        // The two values are joined as they are: any label or separator is part of "QMVersion".
        // Without "QMVersion" the text is empty; without the short version it stands alone.
        const auto prefix = mainAppString(QStringLiteral("QMVersion"));
        setText(*version, labelFont,
                prefix ? *prefix + mainAppString(QStringLiteral("CFBundleShortVersionString"))
                                       .value_or(QString())
                       : QString());
    }
    if (QLabel* copyright = textField(panel, kCopyrightTag))
        setText(*copyright, labelFont,
                mainAppString(QStringLiteral("NSHumanReadableCopyright")).value_or(QString()));
    if (auto* icon = qobject_cast<QLabel*>(PerchApp_Utility::itemInViewFromTag(panel, kIconTag)))
        if (const auto image = panelImage())
            setImage(*icon, *image);
}

void PerchAppCntlr::openVersionPanel() {
    PerchApp_AboutWindow* panel = mVersionPanel;
    if (!panel)
        return;
    if (perch::Application* application = perch::Application::shared())
        application->activateIgnoringOtherApps(true);
    // Only a panel that is not on screen is centred: an open one keeps its place.
    if (!panel->isVisible())
        panel->center();
    panel->makeKeyAndOrderFront();
    panel->orderFrontRegardless();
}
