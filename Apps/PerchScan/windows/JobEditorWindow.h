#pragma once

#include "PerchScan/jobs/Job.h"

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// The window that edits PerchScan's jobs: the list (add, remove, move up and down; the
// first-scan job, which the scanner's button runs, stays), each job's title, picture, scanner
// and scan settings, and where its document goes; and the two settings the agent follows.
class JobEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit JobEditorWindow(perchscan::JobSettings initial, QWidget* parent = nullptr);

    // The scanners to choose from: SANE device names and their descriptions.
    void setDevices(const std::vector<std::pair<QString, QString>>& devices);
    // The settings as edited now.
    perchscan::JobSettings settings();
    void selectJob(int row);

signals:
    void saveRequested(const perchscan::JobSettings& settings);
    void scanRequested(const perchscan::Job& job);
    void devicesWanted();

private:
    void buildForm(QWidget* form);
    void loadJob(int row);
    void storeJob();
    void refreshList();
    void addJob();
    void removeJob();
    void moveJob(int by);

    perchscan::JobSettings mSettings;
    int mCurrent = -1;

    QListWidget* mList = nullptr;
    QPushButton* mRemove = nullptr;
    QLineEdit* mTitle = nullptr;
    QLineEdit* mPicture = nullptr;
    QComboBox* mDevice = nullptr;
    QComboBox* mSource = nullptr;
    QComboBox* mMode = nullptr;
    QSpinBox* mResolution = nullptr;
    QComboBox* mPageSize = nullptr;
    QComboBox* mKind = nullptr;
    QLineEdit* mFolder = nullptr;
    QLineEdit* mFileName = nullptr;
    QComboBox* mFormat = nullptr;
    QLineEdit* mApplication = nullptr;
    QCheckBox* mStartWhenPlugged = nullptr;
    QCheckBox* mKeepAtLogin = nullptr;
};
