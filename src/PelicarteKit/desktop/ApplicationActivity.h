#pragma once

namespace pelicarte {

// Whether one of the application's windows has the focus: the GUI application's state in the
// product, a set one in tests.
class ApplicationActivity {
public:
    virtual bool isActive() const = 0;

protected:
    ~ApplicationActivity() = default;
};

} // namespace pelicarte
