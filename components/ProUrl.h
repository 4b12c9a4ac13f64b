#pragma once

#include "ProCtrls.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

// A caption label that opens its URL, or its caption when URL is empty, when
// clicked, in the link look: underlined text coloured by whether the link is
// untouched, pressed, visited or under the pointer.
class TProUrlLabel : public TProLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProUrlLabel)

    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(TColor UnvisitedColor READ UnvisitedColor WRITE setUnvisitedColor)
    Q_PROPERTY(TColor ActivatedColor READ ActivatedColor WRITE setActivatedColor)
    Q_PROPERTY(TColor VisitedColor READ VisitedColor WRITE setVisitedColor)
    Q_PROPERTY(TColor HoveredColor READ HoveredColor WRITE setHoveredColor)
    Q_PROPERTY(bool CanHover READ CanHover WRITE setCanHover)

    Q_CLASSINFO("default:Cursor", "15000")
    Q_CLASSINFO("default:UnvisitedColor", "0xFF0000")
    Q_CLASSINFO("default:ActivatedColor", "0xFF")
    Q_CLASSINFO("default:VisitedColor", "0x800000")
    Q_CLASSINFO("default:HoveredColor", "0xFFFFFF")
    Q_CLASSINFO("default:CanHover", "false")

public:
    explicit TProUrlLabel(QWidget *parent = nullptr);
    ~TProUrlLabel() override;

    QString URL() const { return m_url; }
    void setURL(const QString &url) { m_url = url; }

    TColor UnvisitedColor() const { return m_unvisitedColor; }
    void setUnvisitedColor(TColor color);
    TColor ActivatedColor() const { return m_activatedColor; }
    void setActivatedColor(TColor color) { m_activatedColor = color; }
    TColor VisitedColor() const { return m_visitedColor; }
    void setVisitedColor(TColor color);
    TColor HoveredColor() const { return m_hoveredColor; }
    void setHoveredColor(TColor color) { m_hoveredColor = color; }

    bool CanHover() const { return m_canHover; }
    void setCanHover(bool canHover);

    bool isVisited() const { return m_visited; }
    bool isPressed() const { return m_pressed; }

    // Follows the link as a click does; Return and Space do it from the
    // keyboard where the label takes the focus.
    void followLink();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void CMFontChanged() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(Qt::MouseButton button, QPoint position) override;
    void MouseUp(Qt::MouseButton button, QPoint position) override;

private:
    TColor stateColor() const { return m_visited ? m_visitedColor : m_unvisitedColor; }
    void setUnderline(bool underline);

    QString m_url;
    TColor m_unvisitedColor = clBlue;
    TColor m_activatedColor = clRed;
    TColor m_visitedColor = clNavy;
    TColor m_hoveredColor = clWhite;
    bool m_canHover = false;
    bool m_visited = false;
    bool m_pressed = false;
};

// A picture that opens its URL when clicked.
class TProUrlImage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProUrlImage)

    Q_PROPERTY(int Cursor READ Cursor WRITE setCursorNumber)
    Q_PROPERTY(QPixmap Picture READ Picture WRITE setPicture)
    // The picture by the name of a resource or file, read in the format its
    // suffix names (see Hoverlux::readPicture). Where "name@2x.png" lies
    // beside it, that drawing is shown on high-density screens.
    Q_PROPERTY(QString PictureFile READ PictureFile WRITE setPictureFile)
    Q_PROPERTY(QString URL READ URL WRITE setURL)

    Q_CLASSINFO("default:Cursor", "15000")

public:
    explicit TProUrlImage(QWidget *parent = nullptr);
    ~TProUrlImage() override;

    int Cursor() const { return m_cursorNumber; }
    void setCursorNumber(int number);

    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);

    QString PictureFile() const { return m_pictureFile; }
    void setPictureFile(const QString &path);

    QString URL() const { return m_url; }
    void setURL(const QString &url) { m_url = url; }

Q_SIGNALS:
    void OnClick();

protected:
    // Raises OnClick, then opens URL; Return and Space do it from the
    // keyboard where the picture takes the focus.
    virtual void Click();

    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_cursorNumber = 0;
    QPixmap m_picture;
    QString m_pictureFile;
    QIcon m_sharpPicture;
    QString m_url;
    bool m_clickPending = false;
};
