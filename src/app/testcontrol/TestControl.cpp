#include "app/testcontrol/TestControl.h"

#include "app/testcontrol/TextContrast.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <deque>

namespace testcontrol {

namespace {

QJsonObject failure(const QString &message)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

// Watches a window through one click: as the button is let go, which item holds the press ("none" if none does).
class PressWatch : public QObject
{
public:
    explicit PressWatch(QQuickWindow *window) : m_window(window) { window->installEventFilter(this); }
    ~PressWatch() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    QString takenBy() const { return m_takenBy; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::MouseButtonRelease) {
            const QQuickItem *grabber = m_window->mouseGrabberItem();
            m_takenBy = !grabber                         ? QStringLiteral("none")
                        : !grabber->objectName().isEmpty() ? grabber->objectName()
                                                           : QString::fromUtf8(grabber->metaObject()->className());
        }
        return false;
    }

private:
    QPointer<QQuickWindow> m_window;
    QString m_takenBy = QStringLiteral("no press arrived");
};

// Whether a user could see the object: an item is visible, has a size and stands in a window that is on the
// screen. A window asked to show is not on the screen until the window system has mapped it and given it its size;
// until then its items stand where no user can see or click them (an item as wide as its window is 0 pixels
// wide), and a click at an item's centre would go to no item.
bool isShown(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return item->isVisible() && item->width() > 0 && item->height() > 0 && item->window()
            && item->window()->isVisible() && item->window()->isExposed();
    if (auto *window = qobject_cast<QWindow *>(object))
        return window->isVisible();
    return true;
}

// Whether `object` answers to `name`: its objectName, or for "text:<words>" an item that shows those words (the
// parts of Qt's own dialogs have no names).
bool answersTo(QObject *object, const QString &name)
{
    static const QString byText = QStringLiteral("text:");
    if (!name.startsWith(byText))
        return object->objectName() == name;
    return qobject_cast<QQuickItem *>(object) &&
           object->property("text").toString().remove(QLatin1Char('&')) == name.mid(byText.size());
}

// Every object of a window: its items (including open popups, which live in the window's overlay) and the
// objects they own.
void collect(QQuickWindow *window, const QString &name, QList<QObject *> &found)
{
    if (window->objectName() == name)
        found << window;
    std::deque<QObject *> queue{window};
    QSet<QObject *> seen;
    while (!queue.empty()) {
        QObject *object = queue.front();
        queue.pop_front();
        if (seen.contains(object))
            continue;
        seen.insert(object);
        if (object != window && answersTo(object, name))
            found << object;
        for (QObject *child : object->children())
            queue.push_back(child);
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems())
                queue.push_back(child);
        }
    }
}

QJsonObject rectToJson(const QRectF &rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

QJsonValue toJson(const QVariant &value)
{
    if (auto *object = value.value<QObject *>())
        return object->objectName();
    if (value.metaType() == QMetaType::fromType<QRectF>() || value.metaType() == QMetaType::fromType<QRect>())
        return rectToJson(value.toRectF());
    if (value.metaType().flags().testFlag(QMetaType::IsEnumeration))
        return value.toInt();
    return QJsonValue::fromVariant(value);
}

QQuickWindow *keyWindow()
{
    if (auto *focus = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow()))
        return focus;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("main") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// The key a keyboard reports for one character, the text it carries and the modifiers held for it: Return and Tab
// for a line feed and a tab; otherwise the character's upper-case form (Qt's key codes of printable characters),
// with Shift for an upper-case letter.
struct Keystroke {
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

Keystroke keystrokeFor(char32_t character)
{
    if (character == U'\n')
        return {Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier};
    if (character == U'\t')
        return {Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier};
    const char32_t upper = QChar::toUpper(character);
    const bool shifted = upper == character && QChar::toLower(character) != character;
    return {Qt::Key(upper), QString::fromUcs4(&character, 1), shifted ? Qt::ShiftModifier : Qt::NoModifier};
}

} // namespace

QObject *findObject(const QString &name)
{
    QList<QObject *> found;
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            collect(quick, name, found);
    }
    for (QObject *object : found) {
        if (isShown(object))
            return object;
    }
    return found.isEmpty() ? nullptr : found.first();
}

TestControl::TestControl(QObject *parent) : QObject(parent) {}

TestControl::~TestControl() = default;

bool TestControl::listen(const QString &socketPath)
{
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        qWarning("test control: cannot listen on %s: %s", qPrintable(socketPath), qPrintable(m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TestControl::accept);
    return true;
}

void TestControl::listenFromEnvironment()
{
    const QString path = qEnvironmentVariable("ORVINTA_TEST_CONTROL");
    if (!path.isEmpty())
        listen(path);
}

void TestControl::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestControl::readFrom(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine();
        QJsonParseError error{};
        const QJsonDocument request = QJsonDocument::fromJson(line, &error);
        const QJsonObject reply = request.isObject() ? handle(request.object())
                                                     : failure(QStringLiteral("a request is one JSON object"));
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
}

QJsonObject TestControl::handle(const QJsonObject &request)
{
    const QString command = request.value(QStringLiteral("command")).toString();
    if (command == QLatin1String("key")) {
        const QKeySequence sequence(request.value(QStringLiteral("sequence")).toString());
        QQuickWindow *window = keyWindow();
        if (sequence.isEmpty() || !window)
            return failure(QStringLiteral("no key sequence or no window for it"));
        const QKeyCombination combination = sequence[0];
        QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
        return {{QStringLiteral("ok"), true}};
    }

    if (command == QLatin1String("type"))
        return type(request.value(QStringLiteral("text")).toString());
    if (command == QLatin1String("frames"))
        return m_frames.counts();
    if (command == QLatin1String("grab")) {
        // The whole screen as the X server shows it, saved as a picture.
        const QString path = request.value(QStringLiteral("path")).toString();
        QScreen *screen = QGuiApplication::primaryScreen();
        if (path.isEmpty() || !screen || !screen->grabWindow(0).save(path))
            return failure(QStringLiteral("the screen could not be saved to ") + path);
        return {{QStringLiteral("ok"), true}};
    }

    const QString name = request.value(QStringLiteral("object")).toString();
    QObject *object = findObject(name);
    if (!object)
        return failure(QStringLiteral("no object named ") + name);

    if (command == QLatin1String("read")) {
        const QByteArray property = request.value(QStringLiteral("property")).toString().toUtf8();
        if (object->metaObject()->indexOfProperty(property.constData()) < 0)
            return failure(QStringLiteral("no property ") + QString::fromUtf8(property));
        return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), toJson(object->property(property.constData()))}};
    }

    auto *item = qobject_cast<QQuickItem *>(object);
    if (command == QLatin1String("find")) {
        QJsonObject reply{{QStringLiteral("ok"), true}, {QStringLiteral("visible"), isShown(object)}};
        if (item) {
            const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
            reply.insert(QStringLiteral("enabled"), item->isEnabled());
            reply.insert(QStringLiteral("x"), topLeft.x());
            reply.insert(QStringLiteral("y"), topLeft.y());
            reply.insert(QStringLiteral("width"), item->width());
            reply.insert(QStringLiteral("height"), item->height());
            if (item->window()) {
                reply.insert(QStringLiteral("frames"), m_frames.framesOf(item->window()));
                // Screen pixels per unit of the place above (QT_SCALE_FACTOR, a scaled screen).
                reply.insert(QStringLiteral("devicePixelRatio"), item->window()->devicePixelRatio());
            }
        } else if (auto *window = qobject_cast<QWindow *>(object)) {
            // Where the window's content stands on the screen, and its X window for the window system's tools.
            const QJsonObject place = rectToJson(QRectF(window->mapToGlobal(QPoint(0, 0)), window->size()));
            for (auto it = place.constBegin(); it != place.constEnd(); ++it)
                reply.insert(it.key(), it.value());
            reply.insert(QStringLiteral("windowId"), QString::number(window->winId()));
            // Whether the keyboard's keys go to this window (a window whose dialog has the keys is "active" too).
            reply.insert(QStringLiteral("focused"), window == QGuiApplication::focusWindow());
        }
        return reply;
    }
    if (command == QLatin1String("texts")) {
        // The words shown inside an item and where each text stands on the screen (the parts of Qt's own
        // dialogs have no names).
        if (!item)
            return failure(name + QStringLiteral(" is not an item"));
        QJsonArray texts;
        std::deque<QQuickItem *> queue{item};
        while (!queue.empty()) {
            QQuickItem *next = queue.front();
            queue.pop_front();
            if (!next->isVisible())
                continue;
            const bool showsText = next->inherits("QQuickText") || next->inherits("QQuickTextEdit")
                || next->inherits("QQuickTextInput");
            if (showsText && !next->property("text").toString().isEmpty()) {
                QJsonObject text = rectToJson(QRectF(next->mapToGlobal(QPointF(0, 0)), next->size()));
                text.insert(QStringLiteral("text"), next->property("text").toString());
                texts.append(text);
            }
            for (QQuickItem *child : next->childItems())
                queue.push_back(child);
        }
        return {{QStringLiteral("ok"), true}, {QStringLiteral("texts"), texts}};
    }
    if (command == QLatin1String("contrast")) {
        if (!item || !item->window() || !isShown(item))
            return failure(name + QStringLiteral(" is not a visible item in a window"));
        const QImage picture = item->window()->grabWindow();
        if (picture.isNull())
            return failure(QStringLiteral("the window could not be drawn"));
        const auto measured = TextContrast::measure(*item->window(), picture);
        QJsonArray shortfalls;
        for (const TextContrast &text : measured) {
            if (text.fallsShort())
                shortfalls.append(text.describe());
        }
        return {{QStringLiteral("ok"), true}, {QStringLiteral("measured"), measured.size()},
                {QStringLiteral("shortfalls"), shortfalls}};
    }
    if (command == QLatin1String("frameTimes")) {
        if (!item || !item->window())
            return failure(name + QStringLiteral(" is not an item in a window"));
        return m_frames.timesOf(item->window(), request.value(QStringLiteral("after")).toInteger());
    }
    if (command == QLatin1String("redraw")) {
        if (!item || !item->window())
            return failure(name + QStringLiteral(" is not an item in a window"));
        const qint64 frames = m_frames.framesOf(item->window());
        item->window()->update();
        return {{QStringLiteral("ok"), true}, {QStringLiteral("frames"), frames}};
    }
    if (command == QLatin1String("click")) {
        if (!item || !isShown(item))
            return failure(name + QStringLiteral(" is not a visible item"));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // The answer gives where in its window the click went and names the item that took the press, so that a
        // test whose click did nothing can tell whether another item (a list that was still moving, say) had it.
        PressWatch watch(item->window());
        QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        const QString pressTakenBy = watch.takenBy();
        return {{QStringLiteral("ok"), true}, {QStringLiteral("pressTakenBy"), pressTakenBy},
                {QStringLiteral("x"), centre.x()}, {QStringLiteral("y"), centre.y()}};
    }
    return failure(QStringLiteral("unknown command ") + command);
}

QJsonObject TestControl::type(const QString &text)
{
    QQuickWindow *window = keyWindow();
    if (text.isEmpty() || !window)
        return failure(QStringLiteral("no text or no window for it"));
    QQuickItem *focus = window->activeFocusItem();
    if (!focus || focus == window->contentItem())
        return failure(QStringLiteral("no item has the keyboard focus"));
    const QString receiver = focus->objectName();
    // The window is held weakly: a key may remove it (Return that ends a screen, say); the rest of the text is
    // then not typed, and the answer says so.
    const QPointer<QQuickWindow> target(window);
    for (const char32_t character : text.toUcs4()) {
        if (!target)
            return failure(QStringLiteral("the window closed while typing"));
        const Keystroke stroke = keystrokeFor(character);
        QTest::sendKeyEvent(QTest::Click, target.data(), stroke.key, stroke.text, stroke.modifiers);
    }
    return {{QStringLiteral("ok"), true}, {QStringLiteral("object"), receiver}};
}

} // namespace testcontrol
