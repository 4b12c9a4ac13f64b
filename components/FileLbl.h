#pragma once

#include "CustomLabel.h"

#include <QStringList>

#include <functional>

namespace FileLbl {

// Which folders stay when a path is shortened: drFromLeft keeps those next to
// the file name, drFromRight those next to the drive.
enum TDirection : quint8 { drFromLeft, drFromRight };

// Appends the parts of text, cut at every separator, to list and returns it.
// An empty separator is never found.
QStringList &SplitString(QString text, const QString &separator, QStringList &list);

using WidthFunction = std::function<int(const QString &text)>;

struct FitInput
{
    QString fileName;
    QStringList parts;
    bool hasDrive = false;
    QString separator;
    TDirection direction = drFromLeft;
    int width = 0;
};

// The caption that shows fileName within width, dropping whole folders for
// "...". The measuring is the caller's; the rules are here.
QString fitCaption(const FitInput &input, const WidthFunction &measure);

} // namespace FileLbl

// A label that holds a file path and shows it shortened to its width.
// FileName keeps the whole path; the tooltip shows it while the caption is
// shortened.
class TFileLabel : public TCustomLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFileLabel)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(FileLbl::TDirection Direction READ Direction WRITE setDirection)
    Q_PROPERTY(QString Separator READ Separator WRITE setSeparator)

public:
    explicit TFileLabel(QWidget *parent = nullptr);
    ~TFileLabel() override;

    QString FileName() const { return m_fileName; }
    void setFileName(const QString &fileName);

    QString Separator() const { return m_separator; }
    void setSeparator(const QString &separator);

    FileLbl::TDirection Direction() const { return m_direction; }
    void setDirection(FileLbl::TDirection direction);

    const QStringList &Parts() const { return m_parts; }
    bool HasDrive() const { return m_hasDrive; }

    void SetBounds(int left, int top, int width, int height) override;

    // Replaces the font measuring, for fitting against a known width source.
    void setWidthSource(FileLbl::WidthFunction measure);

    void SplitFileName();
    void FitCaption();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    QString m_fileName;
    QString m_separator = QStringLiteral("\\");
    FileLbl::TDirection m_direction = FileLbl::drFromLeft;
    QStringList m_parts;
    bool m_hasDrive = false;
    FileLbl::WidthFunction m_widthSource;
};
