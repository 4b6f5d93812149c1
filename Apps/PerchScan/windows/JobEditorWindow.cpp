/*
 * Edits a working copy of the job settings, mSettings, through a list and one form that all jobs
 * share. mCurrent is the index of the job the form shows, or -1 for none; storeJob() writes the
 * form into that job and loadJob() fills the form from another and moves mCurrent. Whatever
 * changes the selection or the order must therefore store before it loads, unless the form's job
 * is being removed. Nothing is saved or scanned here: the window emits signals that carry the
 * edited settings or job.
 */
#include "PerchScan/windows/JobEditorWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace perchscan;

namespace {

// The value comes from the item's data, not its position, so items can be reordered freely. With
// nothing selected the data is invalid and this gives the enumerator for 0.
template <typename Enum> Enum chosen(const QComboBox* box) {
    return static_cast<Enum>(box->currentData().toInt());
}

// findData gives -1 for a value the box does not offer; max(0, -1) then selects the first item
// instead of leaving the box blank.
template <typename Enum> void choose(QComboBox* box, Enum value) {
    box->setCurrentIndex(std::max(0, box->findData(static_cast<int>(value))));
}

// Each value is kept as an int in the item's data, the form that chosen() and choose() expect.
QComboBox* comboOf(QWidget* parent, const std::vector<std::pair<QString, int>>& items) {
    auto* box = new QComboBox(parent);
    for (const auto& [text, value] : items)
        box->addItem(text, value);
    return box;
}

// A line edit with a "…" button that asks for a path with pick.
QWidget* withBrowse(QLineEdit* edit, const std::function<QString()>& pick) {
    auto* row = new QWidget(edit->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browse = new QPushButton(QStringLiteral("…"), row);
    browse->setMaximumWidth(32);
    // The layout moves edit from its old parent into row, so the parent has to be read before
    // this, as is done above.
    layout->addWidget(edit);
    layout->addWidget(browse);
    // With edit as the context object the connection ends when edit is destroyed, so the captured
    // pointer is not used after that. An empty path, as from a dismissed dialog, keeps the old
    // text.
    QObject::connect(browse, &QPushButton::clicked, edit, [edit, pick] {
        const QString path = pick();
        if (!path.isEmpty())
            edit->setText(path);
    });
    return row;
}

} // namespace

// The order matters at the end: the form and mRemove must exist and the list's signal must be
// connected before selectJob(0), because that signal is what loads the first job. mCurrent is
// still -1 then, so the storeJob() in the handler writes nothing from the blank form.
JobEditorWindow::JobEditorWindow(JobSettings initial, QWidget* parent)
    : QWidget(parent, Qt::Window), mSettings(std::move(initial)) {
    setWindowTitle(tr("Scan Jobs – PerchScan"));
    mList = new QListWidget(this);
    auto* add = new QPushButton(tr("Add"), this);
    mRemove = new QPushButton(tr("Remove"), this);
    auto* up = new QPushButton(tr("Up"), this);
    auto* down = new QPushButton(tr("Down"), this);
    auto* listButtons = new QHBoxLayout;
    for (QPushButton* button : {add, mRemove, up, down})
        listButtons->addWidget(button);
    auto* listSide = new QVBoxLayout;
    listSide->addWidget(mList);
    listSide->addLayout(listButtons);

    auto* form = new QWidget(this);
    buildForm(form);
    auto* columns = new QHBoxLayout;
    columns->addLayout(listSide, 2);
    columns->addWidget(form, 3);

    mStartWhenPlugged = new QCheckBox(tr("Start PerchScan when the scanner is plugged in"), this);
    mKeepAtLogin = new QCheckBox(tr("Keep the scanner's icon in the panel after login"), this);
    mStartWhenPlugged->setChecked(mSettings.startWhenPluggedIn);
    mKeepAtLogin->setChecked(mSettings.keepAgentAtLogin);

    auto* buttons = new QDialogButtonBox(this);
    auto* scan = buttons->addButton(tr("Scan Now"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Save);
    buttons->addButton(QDialogButtonBox::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(mStartWhenPlugged);
    layout->addWidget(mKeepAtLogin);
    layout->addWidget(buttons);

    connect(mList, &QListWidget::currentRowChanged, this, [this](int row) {
        // mCurrent still names the job being left, so its edits are stored before loadJob() moves
        // mCurrent to the new row.
        storeJob();
        loadJob(row);
    });
    connect(add, &QPushButton::clicked, this, &JobEditorWindow::addJob);
    connect(mRemove, &QPushButton::clicked, this, &JobEditorWindow::removeJob);
    connect(up, &QPushButton::clicked, this, [this] { moveJob(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveJob(1); });
    connect(scan, &QPushButton::clicked, this, [this] {
        // Stored first so that the scan uses what the form shows, saved or not.
        storeJob();
        if (mCurrent >= 0)
            emit scanRequested(mSettings.jobs.at(static_cast<std::size_t>(mCurrent)));
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { emit saveRequested(settings()); });
    // Closing emits no saveRequested; the edits stay in this window's copy.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);

    refreshList();
    selectJob(0);
}

// Creates the widgets that loadJob() and storeJob() use without a null check, so it must run
// before either has a job to work on.
void JobEditorWindow::buildForm(QWidget* form) {
    mTitle = new QLineEdit(form);
    mPicture = new QLineEdit(form);
    mPicture->setPlaceholderText(tr("the picture of the destination"));
    mDevice = new QComboBox(form);
    // This item's empty data stands for a job with no device of its own.
    mDevice->addItem(tr("The scanner Perch watches"), QString());
    auto* lookForScanners = new QPushButton(tr("Look for Scanners"), form);
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(mDevice, 1);
    deviceRow->addWidget(lookForScanners);
    mSource = comboOf(form, {{tr("Flatbed"), int(Source::Flatbed)},
                             {tr("Document feeder"), int(Source::Feeder)},
                             {tr("Document feeder, both sides"), int(Source::Duplex)}});
    mMode = comboOf(form, {{tr("Colour"), int(ColourMode::Colour)},
                           {tr("Grey"), int(ColourMode::Grey)},
                           {tr("Black and white"), int(ColourMode::BlackAndWhite)}});
    mResolution = new QSpinBox(form);
    // The spin box clamps what loadJob() sets: a job with 2400 dpi shows 1200, and storeJob() then
    // writes 1200 into it.
    mResolution->setRange(50, 1200);
    mResolution->setSingleStep(50);
    mResolution->setSuffix(tr(" dpi"));
    mPageSize = comboOf(form, {{tr("A4"), int(PageSize::A4)},
                               {tr("Letter"), int(PageSize::Letter)},
                               {tr("The scanner's whole area"), int(PageSize::WholeArea)}});
    mKind = comboOf(form, {{tr("Save in the folder"), int(DestinationKind::Folder)},
                           {tr("Attach to a new e-mail"), int(DestinationKind::Email)},
                           {tr("Print"), int(DestinationKind::Print)},
                           {tr("Open with an application"), int(DestinationKind::OpenWith)}});
    mFolder = new QLineEdit(form);
    mFileName = new QLineEdit(form);
    mFileName->setToolTip(tr("{date}, {time} and {n} (a counter) are filled in"));
    mFormat = comboOf(form, {{tr("PDF (all pages in one file)"), int(Format::Pdf)},
                             {tr("PNG (a file a page)"), int(Format::Png)},
                             {tr("JPEG (a file a page)"), int(Format::Jpeg)},
                             {tr("TIFF (all pages in one file)"), int(Format::Tiff)}});
    mApplication = new QLineEdit(form);
    mApplication->setPlaceholderText(tr("the default application, or the default printer"));

    auto* layout = new QFormLayout(form);
    layout->addRow(tr("Title:"), mTitle);
    layout->addRow(tr("Picture:"), withBrowse(mPicture, [this] {
                       return QFileDialog::getOpenFileName(this, tr("Picture"), {},
                                                           tr("Images (*.svg *.png *.jpg)"));
                   }));
    layout->addRow(tr("Scanner:"), deviceRow);
    layout->addRow(tr("Source:"), mSource);
    layout->addRow(tr("Mode:"), mMode);
    layout->addRow(tr("Resolution:"), mResolution);
    layout->addRow(tr("Page size:"), mPageSize);
    layout->addRow(tr("Then:"), mKind);
    layout->addRow(tr("Folder:"), withBrowse(mFolder, [this] {
                       return QFileDialog::getExistingDirectory(this, tr("Folder"),
                                                                mFolder->text());
                   }));
    layout->addRow(tr("File name:"), mFileName);
    layout->addRow(tr("Format:"), mFormat);
    layout->addRow(tr("Application or printer:"), mApplication);
    connect(lookForScanners, &QPushButton::clicked, this, &JobEditorWindow::devicesWanted);
}

void JobEditorWindow::setDevices(const std::vector<std::pair<QString, QString>>& devices) {
    // Remembered because clear() drops the selection along with the items.
    const QString current = mDevice->currentData().toString();
    mDevice->clear();
    mDevice->addItem(tr("The scanner Perch watches"), QString());
    for (const auto& [name, description] : devices)
        mDevice->addItem(QStringLiteral("%1 – %2").arg(description, name), name);
    const int found = mDevice->findData(current);
    // A chosen scanner that was not found now, perhaps switched off, stays selectable under its
    // bare device name, so that storeJob() does not replace it with the first item.
    if (found < 0 && !current.isEmpty())
        mDevice->addItem(current, current);
    mDevice->setCurrentIndex(std::max(0, mDevice->findData(current)));
}

// More than a getter: it first writes the form into the current job, which also renews that job's
// text in the list.
JobSettings JobEditorWindow::settings() {
    storeJob();
    mSettings.startWhenPluggedIn = mStartWhenPlugged->isChecked();
    mSettings.keepAgentAtLogin = mKeepAtLogin->isChecked();
    return mSettings;
}

// The loading is done by the list's currentRowChanged handler, so selecting the row that is
// already current does nothing.
void JobEditorWindow::selectJob(int row) { mList->setCurrentRow(row); }

// Rebuilds the list from mSettings and selects mCurrent, which the caller must have set already.
// The signals are blocked because clear() and setCurrentRow() would otherwise run the storing and
// loading handler halfway through, against a list that no longer matches the form. Callers that
// change mCurrent therefore call loadJob() themselves.
void JobEditorWindow::refreshList() {
    const QSignalBlocker blocker(mList);
    mList->clear();
    for (const Job& job : mSettings.jobs)
        mList->addItem(job.number == Job::kFirstScan
                           ? tr("%1 (the scanner's button)").arg(job.title)
                           : job.title);
    mList->setCurrentRow(mCurrent);
}

void JobEditorWindow::loadJob(int row) {
    // Set even for an invalid row: with -1, storeJob() and removeJob() return early, so the text
    // left in the form goes nowhere.
    mCurrent = row;
    const bool valid = row >= 0 && row < static_cast<int>(mSettings.jobs.size());
    // The first-scan job cannot be removed; removeJob() checks this again.
    mRemove->setEnabled(valid &&
                        mSettings.jobs.at(static_cast<std::size_t>(row)).number != Job::kFirstScan);
    if (!valid)
        return;
    const Job& job = mSettings.jobs.at(static_cast<std::size_t>(row));
    mTitle->setText(job.title);
    mPicture->setText(job.picture);
    // A job may name a scanner the box does not list. Adding it keeps the job's choice, which the
    // next storeJob() would otherwise overwrite.
    if (mDevice->findData(job.scan.device) < 0)
        mDevice->addItem(job.scan.device, job.scan.device);
    mDevice->setCurrentIndex(mDevice->findData(job.scan.device));
    choose(mSource, job.scan.source);
    choose(mMode, job.scan.mode);
    mResolution->setValue(job.scan.resolution);
    choose(mPageSize, job.scan.pageSize);
    choose(mKind, job.destination.kind);
    mFolder->setText(job.destination.folder);
    mFileName->setText(job.destination.fileName);
    choose(mFormat, job.destination.format);
    mApplication->setText(job.destination.application);
}

void JobEditorWindow::storeJob() {
    // Also reached with no job loaded, as at the first selection.
    if (mCurrent < 0 || mCurrent >= static_cast<int>(mSettings.jobs.size()))
        return;
    Job& job = mSettings.jobs.at(static_cast<std::size_t>(mCurrent));
    job.title = mTitle->text();
    job.picture = mPicture->text();
    job.scan.device = mDevice->currentData().toString();
    job.scan.source = chosen<Source>(mSource);
    job.scan.mode = chosen<ColourMode>(mMode);
    job.scan.resolution = mResolution->value();
    job.scan.pageSize = chosen<PageSize>(mPageSize);
    job.destination.kind = chosen<DestinationKind>(mKind);
    job.destination.folder = mFolder->text();
    // A blank name or one with a slash is not taken over: with "scans/{n}" typed, the job keeps
    // its previous file name while its other fields are stored.
    if (!mFileName->text().trimmed().isEmpty() && !mFileName->text().contains(u'/'))
        job.destination.fileName = mFileName->text();
    job.destination.format = chosen<Format>(mFormat);
    job.destination.application = mApplication->text();
    // Changes the item in place so that the list follows the title; the current row does not
    // change, so the handler does not run again.
    if (QListWidgetItem* item = mList->item(mCurrent))
        item->setText(job.number == Job::kFirstScan ? tr("%1 (the scanner's button)").arg(job.title)
                                                    : job.title);
}

// The new job starts as a copy of the current one, scan settings and destination included, with
// its own number and title and no picture. storeJob() comes first so that the copy has the latest
// edits.
void JobEditorWindow::addJob() {
    storeJob();
    Job job = mSettings.jobs.empty()
                  ? Job{}
                  : mSettings.jobs.at(static_cast<std::size_t>(std::max(0, mCurrent)));
    // Taken before the job joins the list, while the copied number still belongs to the original
    // alone.
    job.number = mSettings.freeNumber();
    job.title = tr("New Job");
    job.picture.clear();
    mSettings.jobs.push_back(job);
    mCurrent = static_cast<int>(mSettings.jobs.size()) - 1;
    refreshList();
    loadJob(mCurrent);
}

// Does not store the form, since the job it shows is the one that goes.
void JobEditorWindow::removeJob() {
    if (mCurrent < 0 ||
        mSettings.jobs.at(static_cast<std::size_t>(mCurrent)).number == Job::kFirstScan)
        return;
    mSettings.jobs.erase(mSettings.jobs.begin() + mCurrent);
    // The next job moves into the gap and becomes current; after the last one, the one before it
    // does. Removing index 2 of 3 gives min(2, 1) = 1, and removing the sole job gives -1.
    mCurrent = std::min(mCurrent, static_cast<int>(mSettings.jobs.size()) - 1);
    refreshList();
    loadJob(mCurrent);
}

// by is -1 for up and 1 for down. The form is stored before the swap, while mCurrent is still the
// index of its job.
void JobEditorWindow::moveJob(int by) {
    storeJob();
    const int target = mCurrent + by;
    // mCurrent needs its own test: with nothing selected, moving down gives target -1 + 1 = 0,
    // which looks valid.
    if (mCurrent < 0 || target < 0 || target >= static_cast<int>(mSettings.jobs.size()))
        return;
    std::swap(mSettings.jobs.at(static_cast<std::size_t>(mCurrent)),
              mSettings.jobs.at(static_cast<std::size_t>(target)));
    // The selection follows the moved job to its new place.
    mCurrent = target;
    refreshList();
    loadJob(mCurrent);
}
