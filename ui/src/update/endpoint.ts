// The update manifest's address: the same URL the shell's updater checks.
export const updateEndpointUrl = 'https://updates.nalvern.invalid/quorvi/latest.json';
