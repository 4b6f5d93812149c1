/* A data source's program that loads like any other but exports no GetZBButtonStatus. */
int PerchNoButtonStatus(void) { return 0; }
