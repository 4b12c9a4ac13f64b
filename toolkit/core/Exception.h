#pragma once

#include <QString>

#include <exception>

namespace Hoverlux {

// The error raised by the toolkit and the components. Its message is what the
// application's error box shows.
class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    { }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace Hoverlux
