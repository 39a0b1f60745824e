export interface DirectoryScreenProps {
  onBillPerson: (person: { name: string; contact: string }) => void;
}

// Not drawn yet: the frame shows an empty main area for this view.
export function DirectoryScreen(_props: DirectoryScreenProps) {
  return null;
}
