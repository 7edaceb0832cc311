#pragma once

#include <QDialog>

// "Schema Diagram Legend": the table tree's images and what each stands for; closed with Esc
// or the close box.
class CLegend : public QDialog
{
    Q_OBJECT

public:
    explicit CLegend(QWidget* parent = nullptr);
};
