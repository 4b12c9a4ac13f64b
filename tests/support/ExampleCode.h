#pragma once

#include "rules/RolloverRules.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The generated code of the worked example (image Hoverlux1, pictures off.gif
// and on.gif), spelled out by hand so that tests state it independently of
// the generators.

// The worked example's settings with the given pictures: image Hoverlux1,
// linked to next.htm in _self; by default with a secondary image only.
inline Hoverlux::RolloverSettings exampleSettings(const QString &up, const QString &down,
    const QString &click, bool linkToUrl = true, bool secondImage = true, bool onClickImage = false)
{
    Hoverlux::RolloverSettings settings;
    settings.imageName = QStringLiteral("Hoverlux1");
    settings.upPath = up;
    settings.downPath = down;
    settings.clickPath = click;
    settings.linkToUrl = linkToUrl;
    settings.secondImage = secondImage;
    settings.onClickImage = onClickImage;
    settings.url = QStringLiteral("next.htm");
    settings.target = QStringLiteral("_self");
    return settings;
}

// The image objects of the example's pictures in use: the primary and
// secondary always, the on-click one only when it is given. A picture switched
// off is not declared: the classic code's one change from the original, so
// that no page asks for "None" or for a file Export did not copy.
inline QStringList exampleImageObjects(const QString &clickPicture = QString())
{
    QStringList lines {
        QStringLiteral("if (document.images) {"),
        QStringLiteral("Hoverlux1up=new Image();"),
        QStringLiteral("Hoverlux1up.src=\"off.gif\";"),
        QStringLiteral("Hoverlux1down=new Image();"),
        QStringLiteral("Hoverlux1down.src=\"on.gif\";"),
    };
    if (!clickPicture.isEmpty()) {
        lines << QStringLiteral("Hoverlux1click=new Image();")
              << QStringLiteral("Hoverlux1click.src=\"") + clickPicture + QStringLiteral("\";");
    }
    lines << QStringLiteral("}");
    return lines;
}

// The preview page up to and with its <body> line, around the image objects.
inline QStringList previewPageHead(const QStringList &imageObjects)
{
    QStringList lines {
        QStringLiteral("<HTML>"),
        QStringLiteral("<HEAD>"),
        QStringLiteral("<script src=\"rlskt.js\" language=\"JavaScript\"></script>"),
        QStringLiteral("<SCRIPT LANGUAGE=\"JavaScript\" TYPE=\"text/javascript\">"),
        QStringLiteral("<!--"),
    };
    lines += imageObjects;
    lines += QStringList {
        QStringLiteral("// -->"),
        QStringLiteral("</SCRIPT>"),
        QStringLiteral("</HEAD>"),
        QStringLiteral(
            "<body bgcolor=\"white\" text=\"black\" link=\"blue\" vlink=\"purple\" alink=\"red\">"),
    };
    return lines;
}

// The lines as a written file holds them: UTF-8, each ending in CR LF.
inline QByteArray crlfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}
