#pragma once
// Connects the model's UI seams to the real screen: puts the overlay service
// over the window, fills UiHooks (toast, import error list, loading) and
// installs the file dialogs over QFileDialog.

#include "utils/qlx_error_code.h"

#include <QWidget>
#include <vector>

void installUiHooks(QWidget *window);

// The import error list as its modal panel ("QLXErrorDialog").
void showImportErrorList(const std::vector<QLXErrorCode> &errors);
