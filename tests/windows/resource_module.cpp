// A module that holds nothing but one program's resources, for the resources' test.
int kordexResourceModule() {
    return 0;
}
