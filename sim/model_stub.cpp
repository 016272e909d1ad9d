// Placeholder so that the models library has a source while the models are written.
