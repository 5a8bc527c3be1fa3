#pragma once

#include <memory>

namespace vistral::ui {

class Theme;
class Window;

// What windows need of the toolkit application: the current theme and the window list.
// The toolkit application implements it and is the one instance of the process.
class ApplicationServices {
public:
    // Empty when no application exists.
    static ApplicationServices* instance();

    virtual std::shared_ptr<Theme> theme() const = 0;
    // Appends without a duplicate check; ignores an empty pointer.
    virtual void addWindow(Window* window) = 0;
    // Removes every entry equal to the pointer.
    virtual void removeWindow(Window* window) = 0;

protected:
    ApplicationServices();
    virtual ~ApplicationServices();
    ApplicationServices(const ApplicationServices&) = delete;
    ApplicationServices& operator=(const ApplicationServices&) = delete;
};

}  // namespace vistral::ui
