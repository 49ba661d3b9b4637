#include "output_path.h"

#include <QDir>
#include <QFileInfo>

std::string output_path_problem(const std::string& path)
{
    const QFileInfo file(QString::fromStdString(path));
    if (file.isDir())
        return "it is a folder";
    if (file.exists())
        return file.isWritable() ? std::string() : "permission denied";
    const QFileInfo folder(file.absolutePath());
    const std::string name = QDir::toNativeSeparators(folder.filePath()).toStdString();
    if (!folder.exists())
        return "the folder " + name + " does not exist";
    if (!folder.isDir())
        return name + " is not a folder";
    if (!folder.isWritable())
        return "the folder " + name + " is not writable";
    return {};
}
