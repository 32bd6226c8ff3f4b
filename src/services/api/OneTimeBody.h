#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read once only. Qt sends a request again by itself when its connection closes
// before a reply starts, rewinding the body to do so; a request made with this body (and
// QNetworkRequest::DoNotBufferUploadDataAttribute) cannot be rewound, so Qt fails it with ContentReSendError
// instead of sending it twice.
class OneTimeBody final : public QIODevice {
public:
    explicit OneTimeBody(QByteArray data, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};
