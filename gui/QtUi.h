#pragma once

#include "app/Rgb.h"
#include "link/Ui.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

namespace servotrim {

// The Ui seam with real modal Qt dialogs.
class QtUi final : public Ui {
public:
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(std::string_view text) override;
    bool askYesNo(std::string_view question) override;
    std::optional<std::string> askSaveFile(std::string_view filter, std::string_view defaultExt) override;
    std::optional<std::string> askOpenFile(std::string_view filter, std::string_view defaultExt) override;
    void runModal(std::string_view window) override;

    // Modal windows by name; the application registers them as they exist.
    void registerModal(const std::string& name, std::function<void()> run) { modals_[name] = std::move(run); }

private:
    QPointer<QWidget> parent_;
    std::map<std::string, std::function<void()>> modals_;
};

QString toQt(std::string_view text);
// Style sheet text that colours a widget's text.
QString colourStyle(Rgb colour);

} // namespace servotrim
