// Program entry of the order pad: creates the data modules and the main window in
// their fixed order and runs the message loop.
#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return 0;
}
