#pragma once
// The program's own side of the update: message boxes for the user, libcurl for the
// transfers, the upgrade helper started detached. Tests use stand-ins instead.

#include "platform/http.h"
#include "update/update_check.h"

#include <memory>
#include <string>

class QWidget;

namespace movara {

// Modal message boxes with the program's fixed texts, over `parent`.
class MessageBoxPrompts final : public UpdatePrompts {
public:
    explicit MessageBoxPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void message(MessageKind kind, const std::string& text) override;
    bool confirm(MessageKind kind, const std::string& text) override;

private:
    QWidget* parent_;
};

// A libcurl transfer with the program's file name as its agent.
std::unique_ptr<Http> make_program_http();

// Starts `helper` with no arguments from its own folder, not waiting for it.
bool start_detached(const std::string& helper);

// The running executable's file name, without its folder.
std::string running_program_name();

} // namespace movara
