#pragma once

#include <QValidator>

// Makes a text field show what is typed or pasted in upper case.
class CUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
