/*
 * Connects the update code to the desktop: Qt message boxes ask and inform the user, and small
 * factories supply the transfer object and launch the helper. Both kinds of box share icon_of and
 * block their caller in exec() until the user answers.
 */
#include "update/update_prompts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

namespace movara {

namespace {
QMessageBox::Icon icon_of(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Information:
        break;
    }
    // Outside the switch so that a value matching no case still gets an icon.
    return QMessageBox::Information;
}
} // namespace

void MessageBoxPrompts::message(MessageKind kind, const std::string& text) {
    QMessageBox box(icon_of(kind), QStringLiteral("Movara"), QString::fromStdString(text),
                    QMessageBox::Ok, parent_);
    box.setObjectName(QStringLiteral("UpdateMessage"));
    box.setTextFormat(Qt::PlainText); // a notice comes from the network: never markup
    box.exec();
}

bool MessageBoxPrompts::confirm(MessageKind kind, const std::string& text) {
    QMessageBox box(icon_of(kind), QStringLiteral("Movara"), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent_);
    box.setObjectName(QStringLiteral("UpdateQuestion"));
    box.setTextFormat(Qt::PlainText); // a notice comes from the network: never markup
    // Closing the box or pressing Escape counts as Cancel, so only a press of OK gives true.
    return box.exec() == QMessageBox::Ok;
}

std::unique_ptr<Http> make_program_http() {
    HttpOptions options;
    options.user_agent = running_program_name();
    return make_curl_http(options);
}

bool start_detached(const std::string& helper) {
    const QString path = QString::fromStdString(helper);
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}

std::string running_program_name() {
    // Needs a living QCoreApplication, and so does make_program_http, which calls this for its
    // agent.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

} // namespace movara
