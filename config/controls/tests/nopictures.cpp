// A resource module: the message box's template without its pictures.
