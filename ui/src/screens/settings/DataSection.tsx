// Whole-database work: a backup into a chosen folder, the import of a backup
// after a warning, and the Excel export. Each flow first clears the status.
import { askDialog, backupDb, errorText, exportXlsx, openDialog, openPath, restoreDb, saveDialog } from '../../commands';
import { Button, Card, SectionTitle } from '../../kit';
import { exportedSentence, importedSentence, workbookDefaultName } from './settingsRules';
import { StatusLine, type SetStatus } from './StatusLine';

export const importQuestion =
  "Importing replaces ALL data on this computer with the file's contents — receipts, people, organisations, and branding. Continue?";

export function DataSection({
  status,
  setStatus,
  onDataRestored,
}: {
  status: string | null;
  setStatus: SetStatus;
  onDataRestored: () => void;
}) {
  const flow = (steps: () => Promise<void>) => () => {
    setStatus(null);
    steps().catch((reason: unknown) => setStatus(errorText(reason)));
  };

  const backup = flow(async () => {
    const folder = await openDialog({ title: 'Choose backup folder', directory: true });
    if (!folder) return;
    const path = await backupDb(folder);
    setStatus(`Backup created: ${path}`);
  });

  const restore = flow(async () => {
    const file = await openDialog({ title: 'Choose a backup / transfer file', filters: [{ name: 'Backup', extensions: ['db'] }] });
    if (!file) return;
    if (!(await askDialog(importQuestion, { title: 'Import data', kind: 'warning' }))) return;
    const count = await restoreDb(file);
    setStatus(importedSentence(count));
    onDataRestored();
  });

  const exportWorkbook = flow(async () => {
    const path = await saveDialog({
      title: 'Export everything to Excel',
      defaultPath: workbookDefaultName(),
      filters: [{ name: 'Excel workbook', extensions: ['xlsx'] }],
    });
    if (!path) return;
    const count = await exportXlsx(path);
    setStatus(exportedSentence(count));
    // Opening it is a courtesy; the workbook is written either way.
    openPath(path).catch(() => undefined);
  });

  return (
    <Card className="p-6">
      <SectionTitle>Your data</SectionTitle>
      <p className="mt-2 text-sm text-paper-dim">
        Everything lives in one file on this computer. Back it up anywhere; the same file moves your complete records to another computer via Import.
      </p>
      <div className="mt-4 flex flex-wrap gap-3">
        <Button onClick={backup}>Backup / Export data</Button>
        <Button variant="ghost" onClick={restore}>
          Import data
        </Button>
        <Button variant="ghost" onClick={exportWorkbook}>
          Export to Excel
        </Button>
      </div>
      <p className="mt-3 text-xs text-paper-faint">
        Excel export writes four sheets — Receipts, People, Organisations, Places — for your own review or your CA.
      </p>
      <StatusLine text={status} />
    </Card>
  );
}
