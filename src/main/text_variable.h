#pragma once
// A text bound to a single-line field, as the path field's text is.

#include <string>

class QLineEdit;

// Setting the variable shows the text in the field; reading it gives the field's text, whoever
// changed it last. Usable once bound.
class TextVariable {
public:
    void bind(QLineEdit* field) { field_ = field; }
    void set(const std::string& text);
    std::string get() const;

private:
    QLineEdit* field_ = nullptr;
};
