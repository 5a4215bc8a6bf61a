#include "app/saturation_app.h"

// The one application object, made before the program's entry runs.
static CSaturationApp theApp;

int main(int argc, char** argv) { return RunApplication(argc, argv); }
