#pragma once
// Texts the window shows in more than one place.

#include <QString>

// The path field's text before a folder is picked and after clean.
inline constexpr char path_prompt_text[] = "点击文本框获取文件名路径...";

// The title of every information box.
inline const QString failure_title = QStringLiteral("失败");
