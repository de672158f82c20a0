/* Linked into every program of an AddressSanitizer build (see CMakeLists.txt).
 *
 * The leak check runs at exit, after the libraries loaded at run time (the GL driver, Qt's
 * plugins) have been closed: their allocations would be reported from "<unknown module>", which
 * neither the symboliser nor a suppression can name, and memory they still refer to would count as
 * leaked. Closing nothing keeps every module mapped until then. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
