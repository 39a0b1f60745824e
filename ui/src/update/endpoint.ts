// The update manifest's address, the same build setting the shell's updater
// is configured with (QUORVI_UPDATER_ENDPOINT), put in by the page's build.
declare const __QUORVI_UPDATER_ENDPOINT__: string;

export const updateEndpointUrl: string = __QUORVI_UPDATER_ENDPOINT__;
