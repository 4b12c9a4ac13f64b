/*
 * Decides which dropped files fill which picture rows and handles the drag events that bring them.
 * One event filter sits on the window, its drop-taking children and the row widgets; it gets its
 * answer from placementsFor(), which caches what picturePlacements() worked out, and hands
 * accepted placements to the callback on the drop itself. The constructor records as edits the
 * children that accept drops at that moment, so widgets that only watchRow() makes accept them are
 * not counted as edits.
 */
#include "PictureDrops.h"

#include "PictureFacts.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

namespace Hoverlux {

std::optional<QList<PicturePlacement>> picturePlacements(int row, const QList<QUrl> &urls)
{
    if (urls.isEmpty() || urls.size() > pictureRows)
        return std::nullopt;
    QList<PicturePlacement> placements;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QUrl &url = urls.at(i);
        if (!url.isLocalFile())
            return std::nullopt;
        const QString path = resolvedPicturePath(url.toLocalFile());
        if (!isUsablePicture(path))
            return std::nullopt;
        // A single file dropped on row 2 goes to row 2, and with row -1 it goes to i, which is 0;
        // two files take rows 0 and 1 whatever row is.
        placements.append({ urls.size() == 1 && row >= 0 && row < pictureRows ? row : int(i), path });
    }
    return placements;
}

PictureDrops::PictureDrops(QWidget *window, Place place)
    : QObject(window)
    , m_window(window)
    , m_place(std::move(place))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // The edits take drops of their own; files dropped on them are pictures
    // all the same, and only text is theirs.
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (child->acceptDrops()) {
            m_edits.append(child);
            child->installEventFilter(this);
        }
    }
}

bool PictureDrops::holdsOnlyLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    // all_of is true for an empty list, so emptiness is tested separately.
    return !urls.isEmpty()
        && std::all_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
}

void PictureDrops::watchRow(int row, const QList<QWidget *> &targets)
{
    for (QWidget *target : targets) {
        m_rows.append({ target, row });
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

std::optional<QList<PicturePlacement>> PictureDrops::placementsFor(QObject *target, const QList<QUrl> &urls)
{
    int row = -1;
    for (const auto &[widget, widgetRow] : std::as_const(m_rows)) {
        if (widget == target)
            row = widgetRow;
    }
    // A target outside the rows gives -1, so the -2 set on DragEnter differs from that and from
    // rows 0 to 2, and forces a fresh answer.
    if (row != m_lastRow || urls != m_lastUrls) {
        m_lastRow = row;
        m_lastUrls = urls;
        m_lastPlacements = picturePlacements(row, urls);
    }
    return m_lastPlacements;
}

bool PictureDrops::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (m_edits.contains(watched) && !holdsOnlyLocalFiles(drop->mimeData()))
            return QObject::eventFilter(watched, event);
        // Each drag reads its files afresh: they may have changed since the last.
        if (event->type() == QEvent::DragEnter)
            m_lastRow = -2;
        const QMimeData *data = drop->mimeData();
        const auto placements = data && data->hasUrls() && m_window->isEnabled()
            ? placementsFor(watched, data->urls())
            : std::nullopt;
        // A source that offers only a move is refused too. Returning true even then keeps the
        // event from the widget's own handling.
        if (!placements || !(drop->possibleActions() & (Qt::CopyAction | Qt::LinkAction))) {
            drop->ignore();
            return true;
        }
        // The file stays where it is: the row only names it.
        drop->setDropAction(drop->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            m_place(*placements);
        return true;
    }
    // An edit still gets the leave event for its own drag handling; elsewhere it stops here, as
    // the enter and move events did.
    case QEvent::DragLeave:
        return !m_edits.contains(watched);
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace Hoverlux
