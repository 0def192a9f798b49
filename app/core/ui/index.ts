export { Button, type ButtonVariant } from "./Button";
export { ConfirmDialog, DeleteConfirmDialog, type ConfirmDialogProps, type DeleteStep } from "./ConfirmDialog";
export { Dialog, DialogBody, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogOverlay, DialogTitle } from "./Dialog";
export { Input, inputClass, type InputProps } from "./Input";
export { FullPageLoading, LoadingBlock, Spinner } from "./Loading";
export { SelectBox, type SelectOption } from "./SelectBox";
export { Checkbox, Switch } from "./Toggles";
export { cx } from "./cx";
