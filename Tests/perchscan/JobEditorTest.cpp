// The job editor window, offscreen: what its buttons and fields do to the jobs it saves.
#include "PerchScan/windows/JobEditorWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace perchscan {
namespace {

QPushButton* button(QWidget& window, const QString& text) {
    // The ampersands that mark keyboard shortcuts are dropped before comparing, so "&Save" is
    // found as "Save". text() returns a copy, so the label itself stays as it is. The first match
    // wins.
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text().remove(u'&') == text)
            return b;
    return nullptr;
}

// Holds a window opened on the four default jobs, whose rows 0 to 3 carry the numbers -1, 1, 2 and
// 3. What the window emits on saving lands in saved, which stays empty until the first save().
class JobEditorTest : public ::testing::Test {
protected:
    JobEditorTest()
        : window(defaultJobSettings(QStringLiteral("/d"), QStringLiteral("/p"))),
          list(window.findChild<QListWidget*>()) {
        QObject::connect(&window, &JobEditorWindow::saveRequested,
                         [this](const JobSettings& s) { saved = s; });
    }

    std::vector<std::int32_t> savedNumbers() {
        std::vector<std::int32_t> numbers;
        for (const Job& job : saved.jobs)
            numbers.push_back(job.number);
        return numbers;
    }
    // The tests read saved right after this, which relies on the signal reaching the lambda before
    // click() returns.
    void save() { button(window, QStringLiteral("Save"))->click(); }

    // Must stay ahead of list: members are initialised in this order, and list is looked up inside
    // window.
    JobEditorWindow window;
    QListWidget* list;
    JobSettings saved;
};

TEST_F(JobEditorTest, AddedJobTakesAFreeNumberAndTheFieldsAsEdited) {
    ASSERT_TRUE(list);
    list->setCurrentRow(1);
    button(window, QStringLiteral("Add"))->click();
    auto edits = window.findChildren<QLineEdit*>();
    QLineEdit* title = edits.at(0);
    title->setText(QStringLiteral("Receipts"));
    window.findChildren<QSpinBox*>().at(0)->setValue(600);
    save();
    // With -1, 1, 2 and 3 taken, the new job gets 4 and goes to the end.
    EXPECT_EQ(savedNumbers(), (std::vector<std::int32_t>{-1, 1, 2, 3, 4}));
    EXPECT_EQ(saved.jobs.back().title, QStringLiteral("Receipts"));
    EXPECT_EQ(saved.jobs.back().scan.resolution, 600);
    // The new job starts from the one that was chosen.
    EXPECT_EQ(saved.jobs.back().destination, saved.jobs.at(1).destination);
}

TEST_F(JobEditorTest, JobsMoveAndGoButTheFirstScanJobStays) {
    list->setCurrentRow(3);
    button(window, QStringLiteral("Up"))->click();
    save();
    EXPECT_EQ(savedNumbers(), (std::vector<std::int32_t>{-1, 1, 3, 2}));
    // The selection has followed job 3 up to row 2, so that job is the one removed: -1, 1, 3, 2
    // becomes -1, 1, 2.
    button(window, QStringLiteral("Remove"))->click();
    save();
    EXPECT_EQ(savedNumbers(), (std::vector<std::int32_t>{-1, 1, 2}));
    list->setCurrentRow(0);
    EXPECT_FALSE(button(window, QStringLiteral("Remove"))->isEnabled());
}

TEST_F(JobEditorTest, ChoicesReachTheSavedJob) {
    // Row 2 is the default email job, so its kind really changes to open with.
    list->setCurrentRow(2);
    const auto boxes = window.findChildren<QComboBox*>();
    // device, source, mode, page size, kind, format: in the order the form lays them out.
    boxes.at(1)->setCurrentIndex(1); // feeder
    boxes.at(2)->setCurrentIndex(2); // black and white
    boxes.at(3)->setCurrentIndex(2); // whole area
    boxes.at(4)->setCurrentIndex(3); // open with
    boxes.at(5)->setCurrentIndex(3); // TIFF
    save();
    const Job& job = saved.jobs.at(2);
    EXPECT_EQ(job.scan.source, Source::Feeder);
    EXPECT_EQ(job.scan.mode, ColourMode::BlackAndWhite);
    EXPECT_EQ(job.scan.pageSize, PageSize::WholeArea);
    EXPECT_EQ(job.destination.kind, DestinationKind::OpenWith);
    EXPECT_EQ(job.destination.format, Format::Tiff);
}

TEST_F(JobEditorTest, FileNameThatCannotNameAFileIsNotTaken) {
    list->setCurrentRow(1);
    auto edits = window.findChildren<QLineEdit*>();
    // title, picture, folder, file name, application
    edits.at(3)->setText(QStringLiteral("a/b"));
    save();
    // The default pattern is still there. The save itself went through, or at(1) would throw on an
    // empty list.
    EXPECT_EQ(saved.jobs.at(1).destination.fileName, QStringLiteral("Scan {date} {time}"));
}

TEST_F(JobEditorTest, ScannersFoundAreOfferedAndTheChosenOneSaved) {
    list->setCurrentRow(1);
    window.setDevices({{QStringLiteral("test:0"), QStringLiteral("Noname frontend-tester")}});
    QComboBox* device = window.findChildren<QComboBox*>().at(0);
    // One scanner was found, yet there are two entries: the scanner sits at index 1, behind an
    // entry that was not in the list passed in.
    ASSERT_EQ(device->count(), 2);
    device->setCurrentIndex(1);
    save();
    EXPECT_EQ(saved.jobs.at(1).scan.device, QStringLiteral("test:0"));
    // The choice belongs to the selected job alone; its neighbour still names no device.
    EXPECT_EQ(saved.jobs.at(2).scan.device, QString());
}

} // namespace
} // namespace perchscan
