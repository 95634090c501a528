#pragma once
#include "db/dataset.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

class QToolButton;

// The row of ten buttons that walks and edits a dataset: first, prior, next, last,
// insert, delete, edit, post, cancel and refresh. Buttons that cannot act on the
// dataset's state are disabled; the shared looks come from TFrmImagenes.
class DbNavigator : public QFrame {
    Q_OBJECT
  public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)
    static constexpr int ButtonCount = 10;

    explicit DbNavigator(QWidget* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }
    QToolButton* button(Button b) const { return buttons_[b]; }

    // The buttons this window offers; the others are hidden (all are shown by default).
    void setVisibleButtons(const QList<Button>& buttons);

    // Tool tips of the buttons in button order; shown only while hints are on.
    void setHints(const QStringList& hints);
    QStringList hints() const { return hints_; }
    void setShowHints(bool on);
    bool showHints() const { return showHints_; }

    void setFlat(bool flat);
    bool isFlat() const { return flat_; }

    // The height the navigator asks for at the design size; the buttons fill it
    // less the margin above and below.
    void setNavigatorHeight(int height, int buttonMargin = 0);
    int navigatorHeight() const { return height_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Asks before deleting the current row (on by default).
    void setConfirmDelete(bool on) { confirmDelete_ = on; }
    bool confirmDelete() const { return confirmDelete_; }

    // Does what the button does, as a click on it would. A rule that cancels the
    // action (after its own message) ends it quietly; a refusal of the server
    // reaches the caller.
    void BtnClick(Button b);

  signals:
    // After a button's action succeeded.
    void clicked(DbNavigator::Button button);

  private:
    void updateButtons();

    QPointer<Dataset> dataset_;
    QList<QMetaObject::Connection> links_;
    QToolButton* buttons_[ButtonCount];
    QStringList hints_;
    bool showHints_ = true;
    bool flat_ = true;
    bool confirmDelete_ = true;
    int height_ = 48;
};
