#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace Hoverlux {

// Where dropped files go: the row of a picture (0 primary, 1 secondary,
// 2 on-click) and the file's path.
struct PicturePlacement
{
    int row = 0;
    QString path;

    friend bool operator==(const PicturePlacement &, const PicturePlacement &) = default;
};

inline constexpr int pictureRows = 3;

// The rows that dropped urls fill, or nothing when the drop is refused. A
// single file dropped on a row (row 0 to 2) becomes that row's picture, and
// elsewhere on the window (row -1) the primary one; two or three files fill
// the primary, secondary and on-click rows in order wherever they are
// dropped. The drop is refused as a whole when it holds no file, more files
// than rows, or anything that is not a local file that isUsablePicture.
std::optional<QList<PicturePlacement>> picturePlacements(int row, const QList<QUrl> &urls);

// Takes picture files dropped on the main window: on a picture's row (its
// label or its "Open" button) or anywhere else on the window, its edits
// included (text dropped on an edit stays the edit's). A drop that
// picturePlacements refuses is ignored, so the desktop shows that it cannot
// be dropped, and changes nothing.
class PictureDrops : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureDrops)

public:
    using Place = std::function<void(const QList<PicturePlacement> &placements)>;

    // Watches the window itself; place puts accepted files into their rows.
    PictureDrops(QWidget *window, Place place);

    void watchRow(int row, const QList<QWidget *> &targets);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QList<PicturePlacement>> placementsFor(QObject *target, const QList<QUrl> &urls);
    static bool holdsOnlyLocalFiles(const QMimeData *data);

    QWidget *m_window = nullptr;
    Place m_place;
    QList<std::pair<const QObject *, int>> m_rows;
    // The window's widgets that take drops of their own, such as its edits.
    QList<const QObject *> m_edits;
    // The answer for the drag under way, so that it does not read its files
    // again at every step over the window.
    int m_lastRow = -2;
    QList<QUrl> m_lastUrls;
    std::optional<QList<PicturePlacement>> m_lastPlacements;
};

} // namespace Hoverlux
